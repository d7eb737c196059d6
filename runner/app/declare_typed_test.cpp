/*
 * Checks the readable type names that end a typed case's name, where "::" already separates case
 * from type and so becomes a dot within the type.
 */
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runner/expression_checks.hpp"
#include "runner/typed_case.hpp"

namespace geometry {
struct Point {};
}  // namespace geometry

namespace {
struct Local {};
struct Renamed {};
}  // namespace

// This has to stand before the first use of type_name<Renamed>, or the general template would be
// chosen.
template <>
struct runner::TypeName<Renamed> {
  static constexpr const char* value = "renamed";
};

namespace runner::typed_support {
namespace {

RUNNER_CASE(typed_case_types_are_named_readably_without_double_colons) {
  // The map's name is cut to 23 characters, just after "geometry.P", so its remaining template
  // arguments, which depend on the library, are not compared.
  const std::vector<std::pair<std::string, std::string>> names{
      {type_name<int>(), "int"},
      {type_name<unsigned long>(), "unsigned long"},
      {type_name<const long double>(), "long double"},
      {type_name<std::string>(), "string"},
      {type_name<std::string_view>(), "string_view"},
      {type_name<geometry::Point>(), "geometry.Point"},
      {type_name<Local>(), "Local"},
      {type_name<std::map<int, geometry::Point>>().substr(0, 23), "std.map<int, geometry.P"},
      {type_name<Renamed>(), "renamed"},
  };
  for (const auto& [got, wanted] : names) RUNNER_EXPECT_EQ(got, wanted);
  RUNNER_EXPECT_EQ(type_name<std::vector<Local>>().find("::"), std::string::npos);
  RUNNER_EXPECT_EQ(fixture_name("Stack", type_name<Renamed>()), "Stack<renamed>");
}

}  // namespace
}  // namespace runner::typed_support
