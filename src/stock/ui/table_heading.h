// The heading a table of the stock pages gives its view: a column's text in
// the horizontal header, also as its tool tip.
#pragma once

#include <array>
#include <cstddef>

#include <QString>
#include <QVariant>

namespace vlx::stock {

// headings[section] for the horizontal header's text and tool tip; nothing
// for any other orientation, role or section.
template <std::size_t N>
QVariant column_heading(const std::array<QString, N>& headings, int section, Qt::Orientation orientation, int role) {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        static_cast<std::size_t>(section) >= N)
        return {};
    return headings[static_cast<std::size_t>(section)];
}

}  // namespace vlx::stock
