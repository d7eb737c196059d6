#include <cstdint>
#include <string>
#include <string_view>

#include "runner/app/declared_descriptor.hpp"
#include "runner/diagnostics/demangle.hpp"
#include "runner/selection/case_registry.hpp"
#include "runner/support/concat.hpp"
#include "runner/typed_case.hpp"

namespace runner {

namespace {

// The length of "RUNNER_TYPED_CASE(": the name starts this far right of the macro.
constexpr std::uint64_t kTypedNameOffset = sizeof("RUNNER_TYPED_CASE(") - 1;

}  // namespace

namespace typed_support {

std::string name_of_type(const std::type_info& type) {
  if (type == typeid(std::string)) return "string";
  if (type == typeid(std::string_view)) return "string_view";
  std::string name = demangle(type.name());
  // A type of an unnamed namespace is named without it.
  constexpr std::string_view unnamed = "(anonymous namespace)::";
  for (std::size_t at = name.find(unnamed); at != std::string::npos; at = name.find(unnamed, at)) {
    name.erase(at, unnamed.size());
  }
  for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) {
    name.replace(at, 2, ".");
  }
  return name;
}

std::string fixture_name(std::string_view fixture_template, std::string_view type_name) {
  return concat({fixture_template, "<", type_name, ">"});
}

}  // namespace typed_support

struct DeclaredTypedCase::Cases {
  // One type's case: its full name and its row, which the registry points at.
  struct TypeCase {
    std::string name;
    CaseDescriptor descriptor;
  };

  // Allocated once, so that the rows the registry points at never move.
  std::unique_ptr<TypeCase[]> cases;
};

DeclaredTypedCase::DeclaredTypedCase(std::string_view name, const typed_support::TypedMember* members,
                                     std::size_t count, CallSite where, std::string_view unit)
    : cases_(std::make_unique<Cases>()) {
  const CaseDescriptor model = declared_descriptor(name, CaseAttributes{}, where, kTypedNameOffset);
  cases_->cases = std::make_unique<Cases::TypeCase[]>(count);
  for (std::size_t i = 0; i < count; ++i) {
    Cases::TypeCase& type_case = cases_->cases[i];
    type_case.name = concat({name, "::", members[i].type_name()});
    type_case.descriptor = model;
    type_case.descriptor.name = type_case.name;
    type_case.descriptor.entry = CaseEntry::plain_case(members[i].body);
    declared_case_registry().add(type_case.descriptor, unit);
  }
}

DeclaredTypedCase::~DeclaredTypedCase() = default;

}  // namespace runner
