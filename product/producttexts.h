// product/: the version (appinfo.h, made from the project's version) and the
// product's texts, at the bottom of every dependency: it includes nothing of
// the project. Entry points: AppInfo and the constants here.
//
// The product's own names and notices, each shown in several places and
// always as the same text.
#pragma once

namespace product {

inline constexpr char ProductName[] = "Oddmentor";
inline constexpr char ShortName[] = "Trovik";
inline constexpr char BrandName[] = "Quillhollow";
inline constexpr char SiteAddress[] = "quillhollow.example";
inline constexpr char MakerNotice[] = "(C) 2026 Oddmentor Team";

} // namespace product
