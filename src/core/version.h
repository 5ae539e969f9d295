#pragma once
// The version both programs report.
inline constexpr char kOrvexVersion[] = "0.1.0";
