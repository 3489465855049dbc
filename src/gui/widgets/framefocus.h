#pragma once

class QStyleOptionFrame;
class QWidget;

// The frame's part of a focus change, for a scroll area that repaints only what its focus
// changes: the frame repainted only where the widget's style draws it differently with the
// focus. The repaint of a frame that looks the same brings the window's background under it
// with it, and costs more than everything else leaving edit mode paints. The style is asked
// by drawing a small frame both ways, once per style, palette, kind of widget and of frame.
void updateFrameForFocus(QWidget* widget, const QStyleOptionFrame& option);
