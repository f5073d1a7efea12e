#pragma once
// The tagged value that fields, arguments and results carry: Empty, Null, a
// 16- or 32-bit integer, a double, a date, a Boolean, a string, an object
// reference, or an exact decimal. Strings are UTF-8 text.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/decimal.h"

namespace q7 {

class Object;

// An automation date: days since 30 December 1899, time of day as the fraction.
struct Date {
  double serial = 0.0;
  friend bool operator==(const Date& a, const Date& b) { return a.serial == b.serial; }
};

enum class VariantKind { Empty, Null, Integer, Long, Double, Date, Boolean, String, Object, Decimal };

class Variant {
 public:
  struct EmptyValue {};
  struct NullValue {};

  Variant() = default;  // Empty
  static Variant Null() { return Variant(NullValue{}); }
  Variant(int16_t v) : value_(v) {}
  Variant(int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(Date v) : value_(v) {}
  Variant(bool v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(std::shared_ptr<Object> v) : value_(std::move(v)) {}
  Variant(Decimal v) : value_(v) {}

  VariantKind kind() const { return static_cast<VariantKind>(value_.index()); }
  bool IsEmpty() const { return kind() == VariantKind::Empty; }
  bool IsNull() const { return kind() == VariantKind::Null; }

  // Accessors of the held kind; calling the wrong one is a programming error.
  int16_t AsInteger() const { return std::get<int16_t>(value_); }
  int32_t AsLong() const { return std::get<int32_t>(value_); }
  double AsDouble() const { return std::get<double>(value_); }
  Date AsDate() const { return std::get<Date>(value_); }
  bool AsBoolean() const { return std::get<bool>(value_); }
  const std::string& AsString() const { return std::get<std::string>(value_); }
  std::string& AsString() { return std::get<std::string>(value_); }
  const std::shared_ptr<Object>& AsObject() const { return std::get<std::shared_ptr<Object>>(value_); }
  Decimal AsDecimal() const { return std::get<Decimal>(value_); }

  friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

 private:
  explicit Variant(NullValue n) : value_(n) {}
  friend bool operator==(const EmptyValue&, const EmptyValue&) { return true; }
  friend bool operator==(const NullValue&, const NullValue&) { return true; }

  std::variant<EmptyValue, NullValue, int16_t, int32_t, double, Date, bool, std::string,
               std::shared_ptr<Object>, Decimal>
      value_;
};

}  // namespace q7
