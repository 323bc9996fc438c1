#include "settings/ReorderableRowList.h"

#include "settings/SettingsStyle.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>

ReorderableRowList::ReorderableRowList(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_indicator(new QFrame(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_indicator->setObjectName(QStringLiteral("dropIndicator"));
    m_indicator->setFrameShape(QFrame::NoFrame);
    m_indicator->setAutoFillBackground(true);
    QPalette palette = m_indicator->palette();
    palette.setColor(QPalette::Window, SettingsStyle::accentColor(this->palette()));
    m_indicator->setPalette(palette);
    m_indicator->hide();
}

void ReorderableRowList::setRows(const QList<QWidget*>& rows) {
    endDrag();
    for (QWidget* row : std::as_const(m_rows)) {
        if (!rows.contains(row)) {
            m_layout->removeWidget(row);
            row->removeEventFilter(this);
        }
    }
    m_rows = rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget* row = m_rows[i];
        if (row->parentWidget() != this)
            row->setParent(this);
        row->installEventFilter(this);
        if (m_layout->indexOf(row) != i) {
            m_layout->removeWidget(row);
            m_layout->insertWidget(i, row);
        }
        row->show();
    }
}

int ReorderableRowList::gapAt(const QPoint& pos) const {
    int gap = 0;
    for (const QWidget* row : m_rows) {
        if (pos.y() >= row->geometry().center().y())
            ++gap;
    }
    return gap;
}

bool ReorderableRowList::eventFilter(QObject* watched, QEvent* event) {
    const int row = m_rows.indexOf(static_cast<QWidget*>(watched));
    if (row < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressedRow = row;
        m_pressPos = mouse->globalPosition().toPoint();
        m_dragging = false;
        mouse->accept();
        return true;
    }
    case QEvent::MouseMove: {
        if (m_pressedRow < 0)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_dragging &&
            (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            m_rows[m_pressedRow]->setCursor(Qt::ClosedHandCursor);
        }
        if (m_dragging)
            showIndicator(gapAt(mapFromGlobal(global)));
        mouse->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_pressedRow < 0)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int source = m_pressedRow;
        const bool dropped = m_dragging;
        const int destination = gapAt(mapFromGlobal(mouse->globalPosition().toPoint()));
        endDrag();
        mouse->accept();
        if (dropped)
            Q_EMIT rowMoved(source, destination);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReorderableRowList::showIndicator(int gap) {
    int y = 0;
    if (!m_rows.isEmpty())
        y = gap < m_rows.size() ? m_rows[gap]->geometry().top()
                                : m_rows.last()->geometry().bottom() + 1;
    m_indicator->setGeometry(0, std::max(0, y - 1), width(), 2);
    m_indicator->show();
    m_indicator->raise();
}

void ReorderableRowList::endDrag() {
    if (m_pressedRow >= 0 && m_pressedRow < m_rows.size())
        m_rows[m_pressedRow]->unsetCursor();
    m_pressedRow = -1;
    m_dragging = false;
    m_indicator->hide();
}
