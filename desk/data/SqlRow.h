#pragma once

#include <QVariant>

#include <functional>

namespace desk {

// One row of a query as the engine hands it over, before anything is kept:
// its values are valid only while the callback that receives it runs. Large
// reads (the card tree) build their own structures from it instead of a list
// of QVariant lists they would throw away again.
class SqlRow {
public:
    virtual int size() const = 0;
    // The value as SqlRows would hold it (NULL is an invalid QVariant).
    virtual QVariant value(int column) const = 0;

protected:
    SqlRow() = default;
    ~SqlRow() = default;
    SqlRow(const SqlRow&) = default;
    SqlRow& operator=(const SqlRow&) = default;
};

using SqlRowSink = std::function<void(const SqlRow&)>;

} // namespace desk
