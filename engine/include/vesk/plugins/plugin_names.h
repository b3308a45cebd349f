#pragma once

// The registration names of the host's plug-ins. The host registers them in this order; the app
// module finds their services under the same names.
namespace vesk::plugins {
inline constexpr char kAppLinks[] = "app_links";
inline constexpr char kSecureStorage[] = "secure_storage";
inline constexpr char kDisplay[] = "display";
inline constexpr char kShare[] = "share";
inline constexpr char kSqlite[] = "sqlite";
inline constexpr char kTray[] = "tray";
inline constexpr char kUrlLauncher[] = "url_launcher";
inline constexpr char kRuntime[] = "runtime";
inline constexpr char kWindowManager[] = "window_manager";
}  // namespace vesk::plugins
