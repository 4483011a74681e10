// Taking paths apart as text, the way the file commands name their parts.
#pragma once

#include <optional>
#include <string>

namespace varnel {

// The last component; trailing separators and "." components are passed over.
// Absent for a root, an empty path, "." or a path ending in "..".
std::optional<std::string> file_name_of(const std::string& path);

// The text after the last separator, as it stands.
std::string file_name_part(const std::string& path);

// The folder part before the last separator: "" when there is none, "/" for a file in the root.
std::string parent_part(const std::string& path);

// A name's extension: the part after its last "." (possibly empty, as in "a.");
// absent when there is no "." or only a leading one (".profile").
std::optional<std::string> name_extension(const std::string& name);

// The name without its extension and that dot.
std::string name_stem(const std::string& name);

// The folder joined with a name, with one separator between them.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace varnel
