#include "features/clipboard/ClipboardItemRow.h"

#include "app/AppConstants.h"
#include "support/Symbols.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int kMaxPreviewLines = 2;

QFont systemFont(int pixelSize) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

QLabel* plainLabel(const QString& objectName, const QFont& font, const QColor& color,
                   QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QToolButton* symbolButton(const QString& objectName, const QString& symbol, const QColor& tint,
                          int size, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setIcon(Symbols::icon(symbol, tint));
    button->setIconSize(QSize(size, size));
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    return button;
}

// `text` broken into at most `maxLines` lines of `width` pixels; the last
// line ends in an ellipsis when the text goes on.
QString fitLines(const QString& text, const QFont& font, int width, int maxLines) {
    if (width <= 0 || text.isEmpty())
        return text;
    QString flowing = text;
    flowing.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    flowing.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);

    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const QString rest = flowing.mid(line.textStart());
        const QString own = flowing.mid(line.textStart(), line.textLength());
        const bool last = line.textStart() + line.textLength() >= flowing.size();
        if (lines.size() == maxLines - 1 && !last) {
            QString joined = rest;
            joined.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString elided = metrics.elidedText(joined, Qt::ElideRight, width);
            // A line that fits but has more lines after it still shows that it goes on.
            lines.append(elided == joined ? own.trimmed() + QChar(0x2026) : elided);
            break;
        }
        QString shown = own;
        while (!shown.isEmpty() && (shown.back() == QChar::LineSeparator || shown.back().isSpace()))
            shown.chop(1);
        lines.append(shown);
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ClipboardItemRow::ClipboardItemRow(const ClipboardItem& item, std::function<void()> onCopy,
                                   std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), m_item(item), m_onCopy(std::move(onCopy)), m_onDelete(std::move(onDelete)),
      m_highlightAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("clipboardItemRow"));
    setAttribute(Qt::WA_Hover, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QColor secondary = AppConstants::Theme::secondaryTextColor();
    const qreal ratio = devicePixelRatioF();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("typeSymbol"));
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(
        Symbols::pixmap(symbolName(item.contentType), QSize(12, 12), secondary, ratio));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_preview = plainLabel(QStringLiteral("preview"), systemFont(11), Qt::white, this);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_preview->setText(item.preview());
    m_preview->installEventFilter(this);
    texts->addWidget(m_preview);

    auto* meta = new QHBoxLayout;
    meta->setSpacing(4);
    auto* app = plainLabel(QStringLiteral("sourceApp"), systemFont(9), secondary, this);
    app->setText(item.sourceAppName);
    meta->addWidget(app);
    auto* dot = plainLabel(QStringLiteral("separator"), QGuiApplication::font(), secondary, this);
    dot->setText(QString(QChar(0x00B7)));
    meta->addWidget(dot);
    m_time = plainLabel(QStringLiteral("time"), systemFont(9), secondary, this);
    meta->addWidget(m_time);
    meta->addStretch(1);
    texts->addLayout(meta);
    row->addLayout(texts, 1);

    QColor copyTint(Qt::white);
    copyTint.setAlphaF(0.7);
    QColor deleteTint(255, 59, 48);
    deleteTint.setAlphaF(0.7);
    m_copyButton =
        symbolButton(QStringLiteral("copy"), QStringLiteral("doc.on.doc"), copyTint, 11, this);
    m_deleteButton =
        symbolButton(QStringLiteral("delete"), QStringLiteral("trash"), deleteTint, 11, this);
    m_copyButton->hide();
    m_deleteButton->hide();
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    row->addWidget(m_deleteButton, 0, Qt::AlignVCenter);
    connect(m_copyButton, &QToolButton::clicked, this, [this] {
        if (m_onCopy)
            m_onCopy();
    });
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });

    m_highlightAnimation->setDuration(hoverAnimationMs);
    m_highlightAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_highlightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
                m_highlight = value.toDouble();
                update();
            });

    refreshTime();
}

void ClipboardItemRow::refreshTime() {
    m_time->setText(relativeTimeText(m_item.timestamp, QDateTime::currentDateTimeUtc()));
}

QString ClipboardItemRow::symbolName(ClipboardContentType type) {
    switch (type) {
    case ClipboardContentType::text:
        return QStringLiteral("doc.text");
    case ClipboardContentType::url:
        return QStringLiteral("link");
    case ClipboardContentType::email:
        return QStringLiteral("envelope");
    case ClipboardContentType::code:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case ClipboardContentType::number:
        return QStringLiteral("number");
    }
    return QStringLiteral("doc.text");
}

QString ClipboardItemRow::relativeTimeText(const QDateTime& date, const QDateTime& now) {
    // Whole seconds between the two; the capture times are never far apart
    // from now, but nothing here relies on that.
    const qint64 seconds = date.secsTo(now);
    const bool past = seconds > 0;
    const qint64 span = past ? seconds : -seconds;

    struct Unit {
        qint64 seconds;
        const char* one;
        const char* many;
    };
    static constexpr Unit units[] = {
        {365LL * 86400, "%1 yr.", "%1 yr."}, {30LL * 86400, "%1 mo.", "%1 mo."},
        {7LL * 86400, "%1 wk.", "%1 wk."},   {86400, "%1 day", "%1 days"},
        {3600, "%1 hr.", "%1 hr."},          {60, "%1 min.", "%1 min."},
        {1, "%1 sec.", "%1 sec."},
    };
    QString amount = QCoreApplication::translate("ClipboardItemRow", "%1 sec.").arg(0);
    for (const Unit& unit : units) {
        if (span >= unit.seconds) {
            const qint64 count = span / unit.seconds;
            amount =
                QCoreApplication::translate("ClipboardItemRow", count == 1 ? unit.one : unit.many)
                    .arg(count);
            break;
        }
    }
    return past ? QCoreApplication::translate("ClipboardItemRow", "%1 ago").arg(amount)
                : QCoreApplication::translate("ClipboardItemRow", "in %1").arg(amount);
}

void ClipboardItemRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void ClipboardItemRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ClipboardItemRow::setHovering(bool hovering) {
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    m_copyButton->setVisible(hovering);
    m_deleteButton->setVisible(hovering);
    m_highlightAnimation->stop();
    m_highlightAnimation->setStartValue(m_highlight);
    m_highlightAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_highlightAnimation->start();
    refreshTime();
    Q_EMIT isHoveringChanged(hovering);
}

void ClipboardItemRow::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClipboardItemRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // The copy may reorder or rebuild the list; nothing here runs after it.
    if (click && m_onCopy)
        m_onCopy();
}

void ClipboardItemRow::paintEvent(QPaintEvent*) {
    if (m_highlight <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor fill(Qt::white);
    fill.setAlphaF(0.08 * std::min(1.0, m_highlight));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, fill);
}

bool ClipboardItemRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_preview && event->type() == QEvent::Resize)
        fitPreview();
    return QWidget::eventFilter(watched, event);
}

void ClipboardItemRow::fitPreview() {
    const QString fitted =
        fitLines(m_item.preview(), m_preview->font(), m_preview->width(), kMaxPreviewLines);
    if (m_preview->text() != fitted)
        m_preview->setText(fitted);
}
