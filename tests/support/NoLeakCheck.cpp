// Linked into test executables that open an OpenGL context: the Mesa driver leaks at exit,
// which would fail every such test under LeakSanitizer. Other sanitizer checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
