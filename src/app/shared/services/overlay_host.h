#pragma once

class QWidget;

/// The widget a dialog or a sheet shown from `context` covers: the app's root, which holds the window's
/// theme, texts and toasts (the outermost ancestor of `context` that holds a localization scope), else
/// `context`'s window. Null for a null `context`.
QWidget* overlayHost(QWidget* context);
