// Numbers as people type them and amounts as the program compares and rounds
// them. Amounts are doubles, as the stored data are; the discipline is here:
// named tolerances, equality and zero tests, rounding at named points only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vlx::core {

// Two amounts within a cent are the same amount.
inline constexpr double AMOUNT_TOLERANCE = 0.01;
// Quantities compared after arithmetic (lot remainders, stock on hand).
inline constexpr double QUANTITY_TOLERANCE = 1e-9;

// |x| below the tolerance.
bool je_nula(double x, double tolerance = AMOUNT_TOLERANCE);
// |a - b| below the tolerance.
bool isti_iznos(double a, double b, double tolerance = AMOUNT_TOLERANCE);
// a greater than b by at least the tolerance.
bool vece_od(double a, double b, double tolerance = AMOUNT_TOLERANCE);

// The size from which a stored number no longer holds an amount to the cent
// (a double carries 15 to 16 significant digits). A typed amount or quantity
// this large is refused, whatever field it is typed in.
inline constexpr double MAX_STORED_AMOUNT = 1e13;

// |x| below MAX_STORED_AMOUNT (a NaN does not fit).
bool fits_stored_amount(double x);

// The refusal of a typed number too large to store, naming the field by its
// label (worded where the refusal is shown), or by a text as given. Key
// `broj_prevelik`, parameter {polje}.
Failure too_large_number(FieldLabel field);
Failure too_large_number(std::string_view field);

// What a typed number field holds.
struct DecimalInput {
    enum class Kind { empty, number, invalid };
    Kind kind = Kind::empty;
    double value = 0.0;
    // One mark with one to three digits before it (not starting with 0) and
    // exactly three after it ("2,350", "1.500"): the mark may group
    // thousands or separate decimals, and nothing in the text tells which.
    // `value` is the reading stored text has always had.
    bool ambiguous = false;

    bool is_number() const { return kind == Kind::number; }
    bool is_empty() const { return kind == Kind::empty; }
    bool is_invalid() const { return kind == Kind::invalid; }
};

// Reads a typed decimal number, blanks around it ignored, with an optional
// sign. Accepted forms:
//   "12.5", "12", ".5"          a plain decimal point
//   "1,234" "1,234.50"          comma thousands groups ([1-9]\d{0,2}(,\d{3})+),
//                               so "1,250" is 1250
//   "12,50" "0,500"             a comma that cannot be a thousands separator is
//                               the decimal separator
//   "1.234,50" "1,234,567.5"    with both marks the last one is the decimal
//                               separator and the other groups thousands
// Anything else ("abc", "1.234.567", "1e3", "inf", "nan", "12,5,0") is invalid,
// never 0.0; blank text is empty.
DecimalInput read_decimal(std::string_view text);

// read_decimal's number; nothing for blank or invalid text.
std::optional<double> parse_decimal(std::string_view text);

// Which marks a form's number field takes.
enum class NumberMarks {
    comma_or_point,  // read_decimal's forms
    point,           // parse_point_decimal's: a decimal point only
    point_exponent,  // number_text's, trimmed of Unicode blanks: "1e3" too
};

// The refusal of a typed number that reads two ways: key `broj_dvosmislen`,
// parameters {polje} (the field as the form shows it), {tekst} (as typed),
// {hiljade} and {decimale}, each reading as the text that means it alone:
// "2,350" gives "2350" and "2,35", "-1.000" gives "-1000" and "-1", "1,001"
// gives "1001" and "1,0010".
Failure ambiguous_number(std::string_view text, FieldLabel field);
Failure ambiguous_number(std::string_view text, std::string_view field);

// The one reader of an amount, price or quantity typed into a form. Refused
// naming `field` by its label, worded where the refusal is shown (or by a
// text as given): a text that reads two ways
// (ambiguous_number; in a point-only field only a point can be ambiguous,
// a comma does not read there) and a number too large to store
// (too_large_number). Otherwise blank text is empty and text that is no
// number invalid, both left to the form to word, as is the sign it takes.
Result<DecimalInput> read_typed_number(std::string_view text, FieldLabel field,
                                       NumberMarks marks = NumberMarks::comma_or_point);
Result<DecimalInput> read_typed_number(std::string_view text, std::string_view field,
                                       NumberMarks marks = NumberMarks::comma_or_point);

// The strict reader for fields that take a decimal point only: "12.5", "-3",
// ".5"; a comma, exponent or any other mark is refused.
std::optional<double> parse_point_decimal(std::string_view text);

// How number_text treats the blanks around a number and a number too large
// for a double; the other rules are the same for every caller.
struct NumberTextRules {
    enum class Trim { ascii, unicode };        // trim_ascii or trim_unicode (core/text.h)
    enum class TooLarge { refused, infinite };  // "1e400": nothing, or infinity with its sign
    Trim trim = Trim::ascii;
    TooLarge too_large = TooLarge::refused;
};

// Number text after the trim: [sign] (digits [. [digits]] | . digits)
// [(e|E) [sign] digits], nothing else (no comma, no "inf" or "nan", no hex).
// A number too small for a double reads as 0 with its sign; one too large as
// the rules say. Read the same in every locale.
std::optional<double> number_text(std::string_view text, NumberTextRules rules);

// Two decimals as the money display writes them: the exact binary value
// rounded, ties to even (0.125 gives "0.12", 2.675 gives "2.67" since it is
// stored as 2.67499...). An amount that rounds to zero shows "0.00" without
// a sign, whatever side of zero it lies.
std::string format_two_decimals(double x);

// `decimals` digits after a point (a negative count as 0), as printf's
// "%.*f" writes them in the C locale: the exact binary value rounded, ties
// to even, and a negative value that rounds to zero keeps its sign ("-0.0").
// The same text whatever locale the machine runs under.
std::string format_fixed(double x, int decimals);

// The amount rounded to cents the same way (format_two_decimals read back;
// a negative amount that rounds to zero gives -0.0).
double round_cents(double x);

// A quantity as a text writes it (a log entry, a message, a report line):
// the shortest decimal of the quantity once what arithmetic leaves beyond
// the quantity tolerance is dropped, a whole quantity keeping one decimal
// place: 1.4 + 1.4 gives "2.8", 12 gives "12.0", 7.5 "7.5".
std::string quantity_text(double x);

}  // namespace vlx::core
