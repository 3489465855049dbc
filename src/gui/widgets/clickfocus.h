#pragma once

class QAbstractScrollArea;

// A click anywhere on the area (its frame, its text, any mouse button) gives it the
// focus, as before; a click on its scroll bars does not. Qt hands the focus to the
// nearest parent that takes click focus, and the area is the scroll bars' parent, so a
// scroll bar click would otherwise end or start edit mode. The area keeps Tab focus.
void focusOnClickButNotOnScrollBars(QAbstractScrollArea* area);
