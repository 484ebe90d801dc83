#include "config/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <gtest/gtest.h>
#include <random>

using namespace vorn;

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

QByteArray RandomName(std::mt19937& random)
{
    // Letters in both cases weigh most, so that names often agree on their first level and the
    // case decides; every other ASCII byte, the ignorable controls among them, comes too.
    static const QByteArray letters = "aAbBzZyY";
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> anyByte(0, 127);
    std::uniform_int_distribution<int> letter(0, int(letters.size()) - 1);
    QByteArray name;
    for (int n = length(random); n > 0; --n)
        name += kind(random) == 0 ? char(anyByte(random)) : letters[letter(random)];
    return name;
}

} // namespace

// The comparison without the collation library is the collation's own, in every locale it is
// used for: every pair of single characters, then many random names. Locales that reorder ASCII
// use the collation.
TEST(NameOrder, AsciiNamesCompareAsTheLocalesCollationDoes)
{
    const QList<QLocale::Language> asRoot = {
        QLocale::English,   QLocale::German,     QLocale::French,  QLocale::Italian,
        QLocale::Dutch,     QLocale::Portuguese, QLocale::Spanish, QLocale::Russian,
        QLocale::Ukrainian, QLocale::Polish,     QLocale::Greek,   QLocale::Japanese,
        QLocale::Chinese,   QLocale::Korean,     QLocale::Arabic,  QLocale::Hebrew};
    for (const QLocale::Language language : asRoot) {
        const QLocale locale(language);
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        const auto expect = [&](const QByteArray& a, const QByteArray& b) {
            const std::optional<int> fast = CompareAsciiAsRoot(locale, a, b);
            ASSERT_TRUE(fast.has_value()) << QLocale::languageToString(language).toStdString();
            ASSERT_EQ(Sign(*fast),
                      Sign(collator.compare(QString::fromLatin1(a), QString::fromLatin1(b))))
                << QLocale::languageToString(language).toStdString() << ": \"" << a.toHex().data()
                << "\" against \"" << b.toHex().data() << "\"";
        };
        for (int c = 0; c < 128; ++c) {
            for (int d = 0; d < 128; ++d)
                expect(QByteArray(1, char(c)), QByteArray(1, char(d)));
        }
        std::mt19937 random(20261222u + unsigned(language));
        for (int i = 0; i < 20000; ++i)
            expect(RandomName(random), RandomName(random));
    }

    for (const QLocale::Language language :
         {QLocale::Danish, QLocale::Czech, QLocale::Turkish, QLocale::Lithuanian, QLocale::C}) {
        EXPECT_FALSE(CompareAsciiAsRoot(QLocale(language), "aa", "ch").has_value())
            << QLocale::languageToString(language).toStdString();
    }
    EXPECT_FALSE(CompareAsciiAsRoot(QLocale(QLocale::English), "\xe9", "e").has_value())
        << "a letter of the code page goes to the collation";
}
