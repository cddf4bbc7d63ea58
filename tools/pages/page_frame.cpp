#include "tools/pages/page_frame.h"

#include "tools/pages/html.h"

namespace kvaro::pages {
namespace {

constexpr std::string_view kPagedTableScript = R"JS(
function pagedTable(rows, columns, tableId, shownId, prevId, nextId, page, filters) {
  const body = document.querySelector('#' + tableId + ' tbody');
  const shown = document.getElementById(shownId);
  const at = {};
  columns.forEach((c, i) => { at[c.name] = i; });
  let kept = rows, first = 0;
  function cell(text, cls) {
    const td = document.createElement('td');
    if (cls) td.className = cls;
    td.textContent = text;
    return td;
  }
  function row(q) {
    const tr = document.createElement('tr');
    columns.forEach((c, i) => {
      if (c.data) tr.dataset[c.name] = q[i];
      tr.append(cell(c.flag ? (q[i] ? c.flag : '') : q[i], c.cls));
    });
    return tr;
  }
  function render() {
    const fragment = document.createDocumentFragment();
    for (const q of kept.slice(first, first + page)) fragment.append(row(q));
    body.replaceChildren(fragment);
    shown.textContent = kept.length ? (first + 1) + '-' + Math.min(first + page, kept.length) + ' of ' + kept.length
                                    : 'none';
    shown.dataset.count = kept.length;
  }
  function filter() {
    const tests = filters.map(([id, column, how]) => {
      const value = document.getElementById(id).value.trim();
      if (!value) return null;
      if (how === 'contains') return q => q[at[column]].includes(value.toUpperCase());
      if (how === 'flag') return q => column[value].some(name => q[at[name]]);
      return q => q[at[column]] === value;
    }).filter(Boolean);
    kept = tests.length ? rows.filter(q => tests.every(t => t(q))) : rows;
    first = 0;
    render();
  }
  for (const [id] of filters) document.getElementById(id).addEventListener('input', filter);
  document.getElementById(prevId).addEventListener('click', () => { first = Math.max(0, first - page); render(); });
  document.getElementById(nextId).addEventListener('click', () => {
    if (first + page < kept.length) first += page;
    render();
  });
  render();
}
)JS";

}  // namespace

std::string PageStart(const PageHead& head) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  out += HtmlEscaped(head.title);
  out += "</title><style>";
  out += head.styles;
  out += "</style>";
  if (head.pagedTables) {
    // Errors of the page's own script stay visible in its markup.
    out +=
        "\n<script>addEventListener('error',function(e){var d=document.documentElement;"
        "d.setAttribute('data-errors',(d.getAttribute('data-errors')||'')+e.message+';')});</script>\n"
        "<script>";
    out += kPagedTableScript;
    out += "</script>\n";
  }
  return out + "</head><body>\n";
}

std::string ColumnsScript(std::span<const TableColumn> columns) {
  std::string out = "[";
  for (const TableColumn& c : columns) {
    out += (out.size() > 1 ? ", {name: " : "{name: ") + JsonString(c.name);
    if (c.cssClass) out += ", cls: " + JsonString(c.cssClass);
    if (c.flag) out += ", flag: " + JsonString(c.flag);
    if (c.rowData) out += ", data: true";
    out += '}';
  }
  return out + "]";
}

std::string_view PagedTableScript() { return kPagedTableScript; }

}  // namespace kvaro::pages
