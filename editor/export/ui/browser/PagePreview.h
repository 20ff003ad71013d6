#pragma once
// The page preview module's one entry: a browser view as a plain widget,
// navigated through its "url" property. The module's file is
// KavPagePreviewModule beside the program.
class QWidget;

inline constexpr const char* KavPagePreviewModule = "libkavbrowser.so";
inline constexpr const char* KavPagePreviewEntry = "KavCreatePagePreview";
using TKavCreatePagePreview = QWidget* (*)(QWidget* parent);
