#pragma once
// Stand-in for the system header, for building the host's Windows glue on Linux: only the types
// that the glue and host/win32/win32_host.h name. The calls themselves are stood in for by
// win32_stand_ins.cpp.
#include <cstdint>

using HWND = struct HWND__*;
using HMONITOR = struct HMONITOR__*;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// The messages the glue reads, with the system's numbers.
#define WM_QUERYENDSESSION 0x0011
#define WM_ENDSESSION 0x0016

struct POINT {
  long x;
  long y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
