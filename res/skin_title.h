// The title painted into the report window's skin bitmap (129). The window's text stays empty,
// so the frame paints no second title; the desktop (task bar, screen readers) is told this one.
#pragma once

constexpr char16_t kSkinTitle[] = u"错误反馈";
