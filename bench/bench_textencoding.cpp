// Turning gateway text into characters and back in each encoding, over a whisper at the chat
// window's limit (16 KB): the window thread pays this once per text shown or sent.
#include "conversations/ShownText.h"
#include "formats/TextEncoding.h"

#include <benchmark/benchmark.h>

namespace vorn {
namespace {

// Text of the encoding's own letters, as a whisper in that language would hold.
QString sample(TTextEncoding encoding)
{
    const QString words[] = {
        QStringLiteral("caf\u00e9 \u00e0 la cr\u00e8me, s'il vous pla\u00eet \u20ac "),
        QStringLiteral(
            "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \u0141\u00f3d\u017a "),
        QStringLiteral("\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 "
                       "\u044d\u0442\u0438\u0445 "),
        QStringLiteral("\u4e2d\u6587 \u0141\u0416 caf\u00e9 \U0001F600 plain ascii "),
    };
    const QString& word = words[static_cast<int>(encoding)];
    QString text;
    while (EncodeText(text, encoding).size() < kShownTextBytes)
        text += word;
    return text;
}

void BM_Decode(benchmark::State& state)
{
    const auto encoding = static_cast<TTextEncoding>(state.range(0));
    const QByteArray bytes = EncodeText(sample(encoding), encoding);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(bytes, encoding));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Encode(benchmark::State& state)
{
    const auto encoding = static_cast<TTextEncoding>(state.range(0));
    const QString text = sample(encoding);
    const qsizetype size = EncodeText(text, encoding).size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(UncarriedCharacters(text, encoding));
        benchmark::DoNotOptimize(EncodeText(text, encoding));
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// 0 cp1252, 1 cp1250, 2 cp1251, 3 utf-8
BENCHMARK(BM_Decode)->DenseRange(0, 3);
BENCHMARK(BM_Encode)->DenseRange(0, 3);

} // namespace
} // namespace vorn
