// SPDX-License-Identifier: MIT
#include "console/qvFormat.h"

#include "base/errors.h"

#include <QMetaType>

namespace {

// Expands a format by walking it once from left to right: literal stretches are copied, and each
// directive is parsed into a small record that, with the next argument, goes to a converter.
// Strings are cut to the precision, while integers become digits padded with zeros to it. The
// width is applied last, to the finished text, so it pads signs and zeros alike. Any mismatch
// raises and the partly built result is lost. For example, "%-5.2x|" with 10 gives "0A", then
// three blanks and the bar.
struct Directive
{
    bool leftAligned = false;
    int width = 0;
    int precision = -1; // none given
    QChar type;
};

[[noreturn]] void raiseInvalidFormat(const QString &format)
{
    throw EAppError(
        QStringLiteral("Format '%1' incorrect ou incompatible avec l'argument").arg(format));
}

// Goes by the stored type, not by whether the value could be converted: a bool, a double or a
// string of digits is refused.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isWide(const QVariant &value)
{
    const int id = value.typeId();
    // A long is 64 bits on some platforms and 32 on others, so its size decides.
    return id == QMetaType::LongLong || id == QMetaType::ULongLong ||
           ((id == QMetaType::Long || id == QMetaType::ULong) && sizeof(long) == 8);
}

bool isUnsigned(const QVariant &value)
{
    const int id = value.typeId();
    return id == QMetaType::UInt || id == QMetaType::ULong || id == QMetaType::ULongLong ||
           id == QMetaType::UShort || id == QMetaType::UChar;
}

// Reads the digits at `pos`, if any; stays on the first character after them.
int readNumber(const QString &format, qsizetype &pos)
{
    // With no digits the result is 0: "%.d" has precision 0, which differs from the -1 of a
    // directive without a point.
    int number = 0;
    while (pos < format.size() && format[pos].isDigit()) {
        number = number * 10 + format[pos].digitValue();
        // Tested after each digit, so the number cannot overflow however long the run is: 65535
        // passes, 65536 raises.
        if (number > 0xFFFF)
            raiseInvalidFormat(format);
        ++pos;
    }
    return number;
}

QString zeroPadded(QString digits, int precision)
{
    // A precision of -1 is below any length and leaves the digits alone; 3 turns "7" into "007".
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
    return digits;
}

QString integerText(const QVariant &value, const Directive &d)
{
    if (d.type == QLatin1Char('d')) {
        if (isUnsigned(value)) {
            return zeroPadded(QString::number(value.toULongLong()), d.precision);
        }
        const qlonglong n = value.toLongLong();
        // The magnitude is taken in unsigned arithmetic because the lowest 64-bit value has no
        // positive counterpart. The sign goes on after the zeros, so -5 with precision 3 gives
        // "-005".
        const QString digits = zeroPadded(
            QString::number(n < 0 ? 0ULL - static_cast<qulonglong>(n) : static_cast<qulonglong>(n)),
            d.precision);
        return n < 0 ? QLatin1Char('-') + digits : digits;
    }
    // Narrow values are cut to 32 bits: an int or short of -1 prints FFFFFFFF, not sixteen digits.
    const qulonglong bits = isWide(value)       ? value.toULongLong()
                            : isUnsigned(value) ? static_cast<quint32>(value.toULongLong())
                                                : static_cast<quint32>(value.toLongLong());
    return zeroPadded(QString::number(bits, 16).toUpper(), d.precision);
}

QString convert(const QString &format, const Directive &d, const QVariant &value)
{
    if (d.type == QLatin1Char('s')) {
        const int id = value.typeId();
        if (id != QMetaType::QString && id != QMetaType::QChar && id != QMetaType::QByteArray)
            raiseInvalidFormat(format);
        const QString text = value.toString();
        return d.precision >= 0 ? text.left(d.precision) : text;
    }
    if (!isInteger(value))
        raiseInvalidFormat(format);
    return integerText(value, d);
}

} // namespace

QString formatText(const QString &format, const QVariantList &args)
{
    QString result;
    result.reserve(format.size() + 16);
    qsizetype nextArg = 0;
    qsizetype pos = 0;
    while (pos < format.size()) {
        const qsizetype percent = format.indexOf(QLatin1Char('%'), pos);
        if (percent < 0) {
            result += QStringView(format).mid(pos);
            break;
        }
        result += QStringView(format).mid(pos, percent - pos);
        pos = percent + 1;
        // Only a percent right after the first one is literal; in "%5%" the second is read as a
        // type and raises.
        if (pos < format.size() && format[pos] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++pos;
            continue;
        }

        Directive d;
        if (pos < format.size() && format[pos] == QLatin1Char('-')) {
            d.leftAligned = true;
            ++pos;
        }
        d.width = readNumber(format, pos);
        if (pos < format.size() && format[pos] == QLatin1Char('.')) {
            ++pos;
            d.precision = readNumber(format, pos);
        }
        if (pos >= format.size())
            raiseInvalidFormat(format);
        // Lower-casing makes "%X" the same as "%x"; both print upper-case digits.
        d.type = format[pos].toLower();
        ++pos;
        if (d.type != QLatin1Char('s') && d.type != QLatin1Char('d') && d.type != QLatin1Char('x'))
            raiseInvalidFormat(format);
        if (nextArg >= args.size())
            raiseInvalidFormat(format);

        const QString text = convert(format, d, args[nextArg++]);
        // Justifying only ever adds blanks: a text longer than the width stays whole.
        result += d.leftAligned ? text.leftJustified(d.width) : text.rightJustified(d.width);
    }
    return result;
}
