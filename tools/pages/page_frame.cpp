/*
 * Builds the head shared by the offline pages and the table script that runs in the browser.
 * PageStart writes the doctype, the escaped title and StyleSheet. When pagedTables is set, it also
 * writes an error catcher followed by kPagedTableScript. ColumnsScript writes TableColumn entries
 * as the columns argument that pagedTable reads, each text through JsonString so that no '<' can
 * close the script. pagedTable is only defined here; it runs when a page calls it with its rows,
 * the columns text and its element ids.
 */
#include "tools/pages/page_frame.h"

#include "tools/pages/html.h"

namespace kvaro::pages {
namespace {

// pagedTable keeps two values in its closure: kept, the rows that pass every filter, and first,
// the index of the first row shown. Any filter input resets first to 0. Prev never goes below 0,
// and Next moves only while rows remain. With 45 rows and a page of 20, the count reads 1-20,
// 21-40 and 41-45 of 45, and a further Next stays there. An empty input drops its test. Cells are
// filled through textContent, so row values are never parsed as HTML.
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

// The styles form one long line, opened by a line end. .n right-aligns numbers with tabular
// figures, and the @media rule narrows the padding on screens up to 600px wide.
std::string_view StyleSheet() {
  return "\n"
         "body{font-family:system-ui,-apple-system,Segoe UI,sans-serif;margin:0 auto;max-width:1200px;"
         "padding:0 16px;color:#1d2733;background:#f6f8fb;line-height:1.4}"
         "h1{font-size:1.6em;margin:.8em 0 .2em}h2{font-size:1.2em;margin:1.2em 0 .6em}"
         ".meta{color:#5a6675;margin:0 0 1em}section{background:#fff;border-radius:8px;"
         "padding:12px 16px;margin:0 0 16px;box-shadow:0 1px 3px rgba(0,0,0,.08)}section h2{margin-top:.2em}"
         ".wrap{overflow-x:auto}table{border-collapse:collapse;font-size:.92em;margin:.5em 0 1.5em}"
         "th,td{padding:3px 8px;border-bottom:1px solid #e4e8ee;text-align:left;vertical-align:top}"
         "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
         "th{background:#eef2f7}.score{font-size:1.3em;margin:.6em 0}"
         ".swatch{display:inline-block;width:.8em;height:.8em;border-radius:2px;margin-right:.35em;"
         "vertical-align:-.05em}.legend span{margin-right:1em;white-space:nowrap}"
         ".facts{display:flex;flex-wrap:wrap;gap:8px 24px}.facts div{min-width:10em}"
         ".facts b{display:block;font-size:1.3em}svg{width:100%;height:auto;display:block}"
         "svg text{font-size:11px;fill:#1d2733}.filters{display:flex;flex-wrap:wrap;gap:8px;margin:0 0 8px}"
         ".filters input,.filters select,.filters button{font:inherit;padding:3px 6px}"
         ".yes{color:#1a7f37;font-weight:600}.dupe{color:#b42318;font-weight:600}"
         "dl{display:grid;grid-template-columns:max-content auto;gap:.3em 1em}dt{font-weight:600}"
         "dd{margin:0}code,pre,.code{font-family:ui-monospace,monospace;overflow-wrap:anywhere}"
         "pre{white-space:pre-wrap}textarea{width:100%;font-family:ui-monospace,monospace}"
         "fieldset{border:1px solid #ccd;margin:1em 0;padding:.8em 1em}"
         ".note{background:#fff7e0;border-left:4px solid #e0a800;padding:.5em 1em}"
         ".bad{background:#fdecea;border-left:4px solid #c62828;padding:.5em 1em}"
         ".good{background:#e8f5e9;border-left:4px solid #2e7d32;padding:.5em 1em}"
         "form.inline{display:inline}button{padding:.35em 1em}nav{margin:1em 0}nav a{margin-right:1em}"
         "@media(max-width:600px){h1{font-size:1.25em}th,td{padding:2px 5px}.chart svg{min-width:640px}}\n";
}

std::string PageStart(const PageHead& head) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  out += HtmlEscaped(head.title);
  out += "</title><style>";
  out += StyleSheet();
  out += "</style>";
  // The catcher has a script element of its own before the table script, so even a syntax error in
  // the next element is appended to data-errors, each message ending in ';'.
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

// Example: {"Call"} and {"Band", "n", nullptr, true} give [{name: "Call"}, {name: "Band", cls:
// "n", data: true}]. name is always written; cls, flag and data only when set.
std::string ColumnsScript(std::span<const TableColumn> columns) {
  std::string out = "[";
  for (const TableColumn& c : columns) {
    // out holds only "[" until the first object is written, so that object gets no leading comma.
    out += (out.size() > 1 ? ", {name: " : "{name: ") + JsonString(c.name);
    if (c.cssClass) out += ", cls: " + JsonString(c.cssClass);
    if (c.flag) out += ", flag: " + JsonString(c.flag);
    if (c.rowData) out += ", data: true";
    out += '}';
  }
  return out + "]";
}

// The same text that PageStart embeds when pagedTables is set.
std::string_view PagedTableScript() { return kPagedTableScript; }

}  // namespace kvaro::pages
