/*
 * Gives a scroll area the focus on a press in its frame or viewport but not on its scroll bars:
 * the policy allows Tab only, and one filter on both widgets sets the focus itself.
 */
#include "gui/widgets/clickfocus.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {

class ClickFocus : public QObject {
public:
    explicit ClickFocus(QAbstractScrollArea* area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* e) override {
        const auto type = e->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
            !m_area->hasFocus() && m_area->isEnabled())
            m_area->setFocus(Qt::MouseFocusReason);
        // False lets the click reach the area as usual; the filter only adds the focus.
        return false;
    }

private:
    QAbstractScrollArea* m_area;
};

} // namespace

void focusOnClickButNotOnScrollBars(QAbstractScrollArea* area) {
    area->setFocusPolicy(Qt::TabFocus);
    auto* filter = new ClickFocus(area);
    area->installEventFilter(filter);
    area->viewport()->installEventFilter(filter);
}
