#pragma once

class QAbstractScrollArea;

// A change of focus repaints the whole area, scroll bar and all, and a scroll bar's
// gradients over its full height cost more than everything else leaving edit mode does.
// Qt leaves a child it knows to be opaque out of its parent's repaints; the vertical scroll
// bar is made one where the style paints every pixel of it. That is asked of the style by
// painting the bar into an image, again when the style, the palette or the bar's state
// changes: a style whose bars are transient or let the area show through keeps Qt's default.
void leaveOpaqueScrollBarOutOfRepaints(QAbstractScrollArea* area);
