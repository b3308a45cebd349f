/*
 * Builds SQL text and its parameter list side by side. Expressions are joined as text and their
 * parameters appended left to right, so the n-th "?" always belongs to the n-th entry of params.
 * The statement builders then add their clauses in SQL order and append each clause's parameters
 * at the same moment. Table and column names pass through quoteIdentifier, while operators and
 * custom SQL go in as written. Nothing is executed here; callers get an SqlStatement back.
 */
#include "database/expression.h"

#include <map>

namespace vesk::foundation {
namespace {

// The outer parentheses keep the grouping of the C++ expression whatever precedence SQL gives the
// operators: (x || y) && z becomes "((x OR y) AND z)". The parameters of `a` come first because
// its text does.
Expr binary(const Expr& a, std::string_view op, const Expr& b) {
  Expr result{"(" + a.sql + " " + std::string(op) + " " + b.sql + ")", a.params};
  result.params.insert(result.params.end(), b.params.begin(), b.params.end());
  return result;
}

// Without a condition no WHERE is added, so an update or delete then covers the whole table. Call
// it only after the parameters of all earlier text, such as the SET values, are in place.
void appendWhere(SqlStatement& statement, const std::optional<Expr>& where) {
  if (!where) return;
  statement.sql += " WHERE " + where->sql;
  statement.params.insert(statement.params.end(), where->params.begin(), where->params.end());
}

}  // namespace

Expr Expr::custom(std::string sql, std::vector<SqlValue> params) {
  return Expr{std::move(sql), std::move(params)};
}

Expr Expr::bound(SqlValue value) { return Expr{"?", {std::move(value)}}; }

// Overloaded && and || do not short-circuit: both operands are built and both end up in the SQL.
Expr operator&&(const Expr& a, const Expr& b) { return binary(a, "AND", b); }
Expr operator||(const Expr& a, const Expr& b) { return binary(a, "OR", b); }
// NOT of an SQL NULL is still NULL, so a row whose column is NULL matches neither a comparison nor
// its negation.
Expr operator!(const Expr& a) { return Expr{"(NOT " + a.sql + ")", a.params}; }
Expr operator+(const Expr& a, const Expr& b) { return binary(a, "+", b); }
Expr operator-(const Expr& a, const Expr& b) { return binary(a, "-", b); }
Expr operator*(const Expr& a, const Expr& b) { return binary(a, "*", b); }
Expr operator/(const Expr& a, const Expr& b) { return binary(a, "/", b); }
Expr isNull(const Expr& a) { return Expr{"(" + a.sql + " IS NULL)", a.params}; }
Expr isNotNull(const Expr& a) { return Expr{"(" + a.sql + " IS NOT NULL)", a.params}; }
Expr compare(const Expr& a, std::string_view op, const Expr& b) { return binary(a, op, b); }

std::string quoteIdentifier(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  for (char c : name) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

namespace {

// The INSERT text for a table and a list of columns. A table's writes repeat a few column lists,
// so each text is made once (per thread: statements are issued from the UI thread).
const std::string& insertText(std::string_view table,
                              const std::vector<std::pair<std::string_view, SqlValue>>& columns) {
  // The key is the table followed by the column names as separate elements, so names cannot run
  // together; the same columns in another order make a second entry. Entries are never removed and
  // map nodes do not move, so the returned reference stays valid while the thread lives.
  thread_local std::map<std::vector<std::string>, std::string> made;
  std::vector<std::string> key;
  key.reserve(columns.size() + 1);
  key.emplace_back(table);
  for (const auto& column : columns) key.emplace_back(column.first);
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  std::string sql = "INSERT INTO " + quoteIdentifier(table);
  // SQL has no empty column list, so a row made only of defaults needs its own form.
  if (columns.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      sql += i ? ", " : " (";
      sql += quoteIdentifier(columns[i].first);
      values += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + values + ")";
  }
  return made.emplace(std::move(key), std::move(sql)).first->second;
}

}  // namespace

SqlStatement selectStatement(std::string_view table, const SelectQuery& query) {
  SqlStatement statement{"SELECT * FROM " + quoteIdentifier(table), {}};
  appendWhere(statement, query.where);
  for (std::size_t i = 0; i < query.orderBy.size(); ++i) {
    const auto& term = query.orderBy[i];
    statement.sql += (i ? ", " : " ORDER BY ") + term.expr.sql +
                     (term.mode == OrderingMode::asc ? " ASC" : " DESC");
    statement.params.insert(statement.params.end(), term.expr.params.begin(),
                            term.expr.params.end());
  }
  // SQLite accepts OFFSET only after LIMIT, and a negative limit means no limit. An offset of 20
  // alone gives " LIMIT ? OFFSET ?" with -1 and 20.
  if (query.limit || query.offset) {
    statement.sql += " LIMIT ?";
    statement.params.emplace_back(query.limit.value_or(-1));
  }
  if (query.offset) {
    statement.sql += " OFFSET ?";
    statement.params.emplace_back(*query.offset);
  }
  return statement;
}

SqlStatement countStatement(std::string_view table, const std::optional<Expr>& where) {
  SqlStatement statement{"SELECT COUNT(*) AS \"count\" FROM " + quoteIdentifier(table), {}};
  appendWhere(statement, where);
  return statement;
}

SqlStatement insertStatement(std::string_view table,
                             const std::vector<std::pair<std::string_view, SqlValue>>& columns) {
  SqlStatement statement{insertText(table, columns), {}};
  statement.params.reserve(columns.size());
  // Values follow the order of the columns in the shared text, which itself holds placeholders
  // only.
  for (const auto& column : columns) statement.params.push_back(column.second);
  return statement;
}

// At least one column is needed, since SET must be followed by an assignment.
SqlStatement updateStatement(std::string_view table,
                             const std::vector<std::pair<std::string_view, SqlValue>>& columns,
                             const std::optional<Expr>& where) {
  SqlStatement statement{"UPDATE " + quoteIdentifier(table) + " SET ", {}};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    statement.sql += (i ? ", " : "") + quoteIdentifier(columns[i].first) + " = ?";
    statement.params.push_back(columns[i].second);
  }
  appendWhere(statement, where);
  return statement;
}

SqlStatement deleteStatement(std::string_view table, const std::optional<Expr>& where) {
  SqlStatement statement{"DELETE FROM " + quoteIdentifier(table), {}};
  appendWhere(statement, where);
  return statement;
}

}  // namespace vesk::foundation
