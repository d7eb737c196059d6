#pragma once

#include <string>
#include <string_view>

namespace runner {

// Text for the JUnit document. Both operations first decode their input as
// UTF-8 (each invalid sequence becomes U+FFFD) and replace every character
// that XML 1.0 forbids even in CDATA (C0 controls other than tab, line feed
// and carriage return; U+FFFE; U+FFFF) by U+FFFD, so that any input gives a
// well-formed document; the rest is as described per operation.

// An attribute value: "&", "<" and the double quote become their predefined
// entity references and each line feed "&#xA;"; everything else is copied.
std::string escape_xml_attribute(std::string_view text);

// Element content as CDATA sections, in one line: "]]>" becomes
// "]]]]><![CDATA[>", "<?" becomes "<]]><![CDATA[?", each line feed
// "]]>&#xA;<![CDATA[", every "<![CDATA[]]>" so formed is removed, and the
// result is wrapped in "<![CDATA[" and "]]>". Appends to `out`.
void append_cdata(std::string& out, std::string_view text);

// The append_cdata form of `text` as a string of its own.
std::string to_cdata(std::string_view text);

}  // namespace runner
