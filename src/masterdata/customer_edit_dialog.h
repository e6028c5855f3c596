// The customers page's edit dialog. It returns the customer fields as typed
// and never saves; the page reaches it through CustomerEditor, which tests
// answer instead.
#pragma once

#include <optional>

#include <QString>

#include "masterdata/kupci.h"

class QWidget;

namespace vlx::masterdata {

class CustomerEditor {
public:
    virtual ~CustomerEditor() = default;
    // Shows `typed` for the customer called `naziv`; the fields as typed on
    // save, nothing on cancel.
    virtual std::optional<CustomerForm> edit_customer(const QString& naziv, const CustomerForm& typed) = 0;
};

// The modal dialog over `parent`.
class CustomerEditDialog : public CustomerEditor {
public:
    explicit CustomerEditDialog(QWidget* parent) : parent_(parent) {}
    std::optional<CustomerForm> edit_customer(const QString& naziv, const CustomerForm& typed) override;

private:
    QWidget* parent_;
};

}  // namespace vlx::masterdata
