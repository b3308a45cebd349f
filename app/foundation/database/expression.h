#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <QDateTime>

#include "database/sql_value.h"

namespace vesk::foundation {

// A piece of SQL with its bound values. Values never enter the text: each one is a "?" here and
// an entry of `params`, in order.
struct Expr {
  std::string sql;
  std::vector<SqlValue> params;

  // SQL written by the caller; `params` bind its "?" in order.
  static Expr custom(std::string sql, std::vector<SqlValue> params = {});
  static Expr bound(SqlValue value);
};

Expr operator&&(const Expr& a, const Expr& b);
Expr operator||(const Expr& a, const Expr& b);
Expr operator!(const Expr& a);
Expr operator+(const Expr& a, const Expr& b);
Expr operator-(const Expr& a, const Expr& b);
Expr operator*(const Expr& a, const Expr& b);
Expr operator/(const Expr& a, const Expr& b);
Expr isNull(const Expr& a);
Expr isNotNull(const Expr& a);
// "<a> <op> <b>" for a comparison operator.
Expr compare(const Expr& a, std::string_view op, const Expr& b);

enum class OrderingMode { asc, desc };

struct OrderingTerm {
  Expr expr;
  OrderingMode mode = OrderingMode::asc;
};

// Which rows of one table a select reads, in which order and how many.
struct SelectQuery {
  std::optional<Expr> where;
  std::vector<OrderingTerm> orderBy;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};

std::string quoteIdentifier(std::string_view name);

// A column of a table, for conditions and orders. `T` is the field type of the row; comparisons
// bind their operand in its storage form. Date-times compare as instants, not as texts.
template <class T>
class Column {
 public:
  constexpr Column(std::string_view table, std::string_view name) : table_(table), name_(name) {}

  std::string_view name() const { return name_; }
  std::string_view table() const { return table_; }

  Expr expr() const { return Expr{quoteIdentifier(table_) + "." + quoteIdentifier(name_), {}}; }
  operator Expr() const { return expr(); }  // NOLINT: columns stand in expressions

  Expr equals(const T& value) const { return compareTo("=", value); }
  Expr notEquals(const T& value) const { return compareTo("<>", value); }
  Expr lessThan(const T& value) const { return compareTo("<", value); }
  Expr lessOrEqual(const T& value) const { return compareTo("<=", value); }
  Expr greaterThan(const T& value) const { return compareTo(">", value); }
  Expr greaterOrEqual(const T& value) const { return compareTo(">=", value); }
  Expr isNull() const { return foundation::isNull(expr()); }
  Expr isNotNull() const { return foundation::isNotNull(expr()); }
  Expr isIn(const std::vector<T>& values) const {
    Expr result{expr().sql + " IN (", {}};
    for (std::size_t i = 0; i < values.size(); ++i) {
      result.sql += i ? ", ?" : "?";
      result.params.push_back(toSqlValue(values[i]));
    }
    result.sql += ")";
    return result;
  }

  OrderingTerm asc() const { return {expr(), OrderingMode::asc}; }
  OrderingTerm desc() const { return {expr(), OrderingMode::desc}; }

 private:
  Expr compareTo(std::string_view op, const T& value) const {
    if constexpr (std::is_same_v<T, DateTime>) {
      return compare(Expr{"julianday(" + expr().sql + ")", {}}, op,
                     Expr{"julianday(?)", {toSqlValue(value)}});
    } else {
      return compare(expr(), op, Expr::bound(toSqlValue(value)));
    }
  }

  std::string_view table_;
  std::string_view name_;
};

// The statements the typed operations send, with their parameters.
struct SqlStatement {
  std::string sql;
  std::vector<SqlValue> params;
};

SqlStatement selectStatement(std::string_view table, const SelectQuery& query);
SqlStatement countStatement(std::string_view table, const std::optional<Expr>& where);
SqlStatement insertStatement(std::string_view table,
                             const std::vector<std::pair<std::string_view, SqlValue>>& columns);
SqlStatement updateStatement(std::string_view table,
                             const std::vector<std::pair<std::string_view, SqlValue>>& columns,
                             const std::optional<Expr>& where);
SqlStatement deleteStatement(std::string_view table, const std::optional<Expr>& where);

}  // namespace vesk::foundation
