#pragma once

class QStyleOptionFrame;
class QWidget;

// Whether the widget's style draws the frame the option describes differently with the
// focus. Only then does a focus change need the frame repainted: the repaint of a frame
// that looks the same brings the window's background under it with it, and costs more than
// everything else leaving edit mode paints. Asked of the style by drawing a small frame
// both ways, once per style, palette, kind of widget and kind of frame.
bool frameShowsFocus(const QWidget* widget, const QStyleOptionFrame& option);

// The frame's part of a focus change: the frame repainted where the style shows the focus
// on it. For a scroll area that repaints only what its focus changes.
void updateFrameForFocus(QWidget* widget, const QStyleOptionFrame& option);
