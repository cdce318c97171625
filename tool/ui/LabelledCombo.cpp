#include "LabelledCombo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace brindle {

namespace {

// Name: the accessible name the label gave; value: the text in the box.
class LabelledComboAccessible final : public QAccessibleWidget {
public:
    explicit LabelledComboAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::ComboBox)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        const auto* combo = static_cast<const QComboBox*>(widget());
        switch (t) {
        case QAccessible::Name:
            return combo->accessibleName();
        case QAccessible::Value:
            return combo->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* labelledComboFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(LabelledCombo::staticMetaObject.className()) && object->isWidgetType())
        return new LabelledComboAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

LabelledCombo::LabelledCombo(QWidget* parent)
    : QComboBox(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(labelledComboFactory);
        return true;
    }();
    (void)installed;
}

} // namespace brindle
