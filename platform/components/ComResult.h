#pragma once
// Result codes and well-known dispatch ids of the component model, with the values the programs
// and the control modules exchange.
#include <cstdint>

namespace plat {

constexpr int32_t S_OK = 0;
constexpr int32_t S_FALSE = 1;
constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);
constexpr int32_t E_POINTER = static_cast<int32_t>(0x80004003u);
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);
constexpr int32_t E_ACCESSDENIED = static_cast<int32_t>(0x80070005u);
constexpr int32_t DISP_E_MEMBERNOTFOUND = static_cast<int32_t>(0x80020003u);
constexpr int32_t DISP_E_TYPEMISMATCH = static_cast<int32_t>(0x80020005u);
constexpr int32_t CLASS_E_CLASSNOTAVAILABLE = static_cast<int32_t>(0x80040111u);
constexpr int32_t REGDB_E_CLASSNOTREG = static_cast<int32_t>(0x80040154u);
constexpr int32_t TYPE_E_LIBNOTREGISTERED = static_cast<int32_t>(0x8002801Du);
constexpr int32_t SELFREG_E_TYPELIB = static_cast<int32_t>(0x80040200u);
constexpr int32_t SELFREG_E_CLASS = static_cast<int32_t>(0x80040201u);

inline bool Succeeded(int32_t hr) { return hr >= 0; }
inline bool Failed(int32_t hr) { return hr < 0; }

// Stock dispatch ids.
constexpr int32_t DISPID_BACKCOLOR = -501;
constexpr int32_t DISPID_FONT = -512;
constexpr int32_t DISPID_FORECOLOR = -513;
constexpr int32_t DISPID_ENABLED = -514;
constexpr int32_t DISPID_CAPTION = -518;
constexpr int32_t DISPID_ABOUTBOX = -552;
constexpr int32_t DISPID_CLICK = -600;

// Verbs a container can ask of a control: the standard ones, and a control's own verbs by their
// place in its verb list from 0 (the primary verb) on.
constexpr int32_t OLEIVERB_PRIMARY = 0;
constexpr int32_t OLEIVERB_UIACTIVATE = -4;
constexpr int32_t OLEIVERB_PROPERTIES = -7;

}  // namespace plat
