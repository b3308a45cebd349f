#include "database/expression.h"

namespace vesk::foundation {
namespace {

Expr binary(const Expr& a, std::string_view op, const Expr& b) {
  Expr result{"(" + a.sql + " " + std::string(op) + " " + b.sql + ")", a.params};
  result.params.insert(result.params.end(), b.params.begin(), b.params.end());
  return result;
}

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

Expr operator&&(const Expr& a, const Expr& b) { return binary(a, "AND", b); }
Expr operator||(const Expr& a, const Expr& b) { return binary(a, "OR", b); }
Expr operator!(const Expr& a) { return Expr{"(NOT " + a.sql + ")", a.params}; }
Expr operator+(const Expr& a, const Expr& b) { return binary(a, "+", b); }
Expr operator-(const Expr& a, const Expr& b) { return binary(a, "-", b); }
Expr operator*(const Expr& a, const Expr& b) { return binary(a, "*", b); }
Expr operator/(const Expr& a, const Expr& b) { return binary(a, "/", b); }
Expr isNull(const Expr& a) { return Expr{"(" + a.sql + " IS NULL)", a.params}; }
Expr isNotNull(const Expr& a) { return Expr{"(" + a.sql + " IS NOT NULL)", a.params}; }
Expr compare(const Expr& a, std::string_view op, const Expr& b) { return binary(a, op, b); }

std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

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
  if (columns.empty()) return {"INSERT INTO " + quoteIdentifier(table) + " DEFAULT VALUES", {}};
  SqlStatement statement{"INSERT INTO " + quoteIdentifier(table) + " (", {}};
  std::string values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    statement.sql += (i ? ", " : "") + quoteIdentifier(columns[i].first);
    values += i ? ", ?" : "?";
    statement.params.push_back(columns[i].second);
  }
  statement.sql += ") VALUES (" + values + ")";
  return statement;
}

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
