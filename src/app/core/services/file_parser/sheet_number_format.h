#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

/// A spreadsheet number format, such as "#,##0.00", "0.0%", "yyyy-mm-dd" or "[h]:mm:ss": how a cell
/// shows its number. Up to four sections (positive; negative; zero; text) and conditions such as
/// "[>=1000]" pick the section; colours are dropped and currency tags give their symbol. Dates count
/// days from 1900 (with the leap day 1900-02-29 that the format has always counted) or from 1904.
class SheetNumberFormat {
public:
    /// The code of a built-in format id of a cell style; "General" for an id without one.
    static QString builtInCode(int id);

    explicit SheetNumberFormat(QStringView code);

    /// `value` as the format shows it; `date1904`: the workbook counts its dates from 1904.
    QString format(double value, bool date1904) const;

    /// A number without a format, as the General format shows it: rounded to the 15 digits a sheet
    /// keeps and written in its shortest form.
    static QString general(double value);

private:
    struct Section {
        QString code{};
        // "<", "<=", ">", ">=", "=" or "<>" with the value it compares with; empty without a condition.
        QString comparison{};
        double operand = 0;
    };

    const Section* sectionFor(double value, bool& showsSign) const;
    static QString formatNumber(const QString& code, double value);
    static QString formatDate(const QString& code, double value, bool date1904);

    QList<Section> m_sections;
};
