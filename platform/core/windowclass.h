#pragma once
// How a program tells the program-group server its window class, for the menu item's StartupWMClass: the
// program's file carries kWindowClassMarker, the class and a zero byte (TOCSIN_WINDOW_CLASS_NOTE below), and
// the server reads it from there (desktopmenu::WindowClassOf) without running the program.

#define TOCSIN_WINDOW_CLASS_MARKER "\x01StartupWMClass="
inline constexpr char kWindowClassMarker[] = TOCSIN_WINDOW_CLASS_MARKER;

// In the program's own sources, at namespace scope: TOCSIN_WINDOW_CLASS_NOTE("com.example.App"). Nothing
// references the note, so "retain" keeps its section through the Release link's --gc-sections.
#define TOCSIN_WINDOW_CLASS_NOTE(wmClass) \
  [[gnu::used, gnu::retain]] static const char kWindowClassNote[] = TOCSIN_WINDOW_CLASS_MARKER wmClass
