/*
 * Product name, version, identifier and package name as compile-time constants; the HTTP client's
 * user agent joins the first two.
 */
#pragma once

namespace varnel {

inline constexpr const char* kProductName = "Varnel";
inline constexpr const char* kVersion = "1.1.3";
inline constexpr const char* kIdentifier = "app.varnel.desktop";
inline constexpr const char* kPackageName = "varnel";

}  // namespace varnel
