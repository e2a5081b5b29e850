// Defaults for the sanitized test build, linked into every executable when TOCSIN_SANITIZE is on.
// Leaks of the system's font, X and D-Bus libraries are theirs, not ours.
extern "C" {
const char* __asan_default_options() {
  return "detect_leaks=1";
}
const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libfreetype\nleak:libX11\nleak:libxcb\nleak:libdbus\nleak:libglib\n"
         "leak:libQt6Gui\nleak:libQt6Widgets\nleak:libQt6Core\nleak:libQt6XcbQpa\nleak:libEGL\nleak:libGLX\n";
}
}
