// The frame of the offline pages (the operator's report, the checker's
// results): the head with the page's title and styles, and the script of a
// long table that pages and filters rows kept as data in the page.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kvaro::pages {

struct PageHead {
  std::string_view title;    // as text; escaped here
  bool pagedTables = false;  // with PagedTableScript, and a catcher that keeps the
                             // script's errors in the page's data-errors attribute
};

// The one style sheet of every page the tools make: the operator's report,
// the checker's results, the robot's pages. PageStart puts it in the head.
std::string_view StyleSheet();

// From "<!DOCTYPE html>" to the "<body>" tag and its line end.
std::string PageStart(const PageHead& head);

// A column of a paged table, as the script renders it: the cell's text
// (or, with `flag`, that text where the row's value is true and nothing
// where it is false), its class, and whether the row carries the value as
// its data-NAME attribute.
struct TableColumn {
  const char* name;
  const char* cssClass = nullptr;
  const char* flag = nullptr;
  bool rowData = false;
};

// The columns as the script's argument: a JavaScript array of objects.
std::string ColumnsScript(std::span<const TableColumn> columns);

// Defines pagedTable(rows, columns, tableId, shownId, prevId, nextId, page,
// filters): shows `page` rows of `rows` (arrays in the order of `columns`)
// at a time in the table's tbody, with earlier and later buttons and the
// count shown. Each filter is [input id, column name, how]: equal to the
// column, containing the input's text in upper case ('contains'), or
// ('flag') an object that names, for each value of the input, the columns of
// which one must be true.
std::string_view PagedTableScript();

}  // namespace kvaro::pages
