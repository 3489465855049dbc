#pragma once

#include <QString>

#include <functional>

// A plain modal message: a box captioned "Nimu" with the text and one OK
// button, over the active window.
void ShowMessage(const QString& text);

// Test hook: while set, no box is shown and the hook gets the text.
void setShowMessageHook(std::function<void(const QString&)> hook);
