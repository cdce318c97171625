#pragma once

#include "station/StationRuntime.h"

class QWidget;

namespace desk {

// The station's sign-in and sign-out through the sign-in window, modally.
class LogonSignIn final : public StationSignIn {
public:
    explicit LogonSignIn(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    void setParent(QWidget* parent) { m_parent = parent; }

    Result signIn(TDataModule1& db, const SystemInfo& settings) override;
    bool signOut(TDataModule1& db, const SystemInfo& settings, const QString& optCode) override;

private:
    QWidget* m_parent;
};

} // namespace desk
