#include "util/stored_date.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

#include "util/locale_text.h"

namespace qv {
namespace {

// The general form of one locale as the program writes it; locales that write alike share one.
struct WriterForm {
  QLocale locale;
  QString date;
  QString time;
  FormSeparators separators;
};

// Bit g stands for writer form g.
using FormSet = std::vector<quint64>;

struct Writers {
  std::vector<WriterForm> forms;
  // For every character but blanks that a text of some form can hold (with ASCII digits and
  // both letter cases of the designators), the forms whose texts can hold it: a text with any
  // other is not of a form, and the locale's costly parser need not look at it.
  QHash<QChar, FormSet> holding;
};

void AddCharacters(QSet<QChar>& set, const QString& text) {
  for (const QChar c : text) {
    set.insert(c);
    set.insert(c.toLower());
    set.insert(c.toUpper());
  }
}

// The literal characters of a Qt date or time pattern (quoted text and everything that is no
// pattern letter).
void AddLiterals(QSet<QChar>& set, const QString& pattern) {
  static const QString letters = QStringLiteral("dMyhHmszaApPtB");
  bool quoted = false;
  for (const QChar c : pattern) {
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      set.insert(c);
    } else if (quoted || !letters.contains(c)) {
      set.insert(c);
    }
  }
}

QSet<QChar> FormCharacters(const QLocale& l, const QString& date, const QString& time) {
  QSet<QChar> set;
  AddLiterals(set, date);
  AddLiterals(set, time);
  AddCharacters(set, l.amText());
  AddCharacters(set, l.pmText());
  for (int digit = 0; digit <= 9; ++digit) {
    AddCharacters(set, l.toString(digit));
    set.insert(QLatin1Char(char('0' + digit)));
  }
  for (int i = 1; i <= 12; ++i)
    for (const auto format : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat}) {
      if (date.contains(QLatin1String("MMM"))) {
        AddCharacters(set, l.monthName(i, format));
        AddCharacters(set, l.standaloneMonthName(i, format));
      }
      if (i <= 7 && date.contains(QLatin1String("ddd"))) {
        AddCharacters(set, l.dayName(i, format));
        AddCharacters(set, l.standaloneDayName(i, format));
      }
    }
  return set;
}

const Writers& WriterForms() {
  static const Writers writers = [] {
    Writers out;
    std::vector<QSet<QChar>> characters;
    QSet<QString> seen;
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale& l : all) {
      const QString date = ShortDateFormatOf(l);
      const QString time = LongTimeFormatOf(l);
      WriterForm f{l, date, time, FormSeparators(date, time)};
      QString key = f.date + QChar(0x1f) + f.time + QChar(0x1f) + l.amText() + QChar(0x1f) +
                    l.pmText() + QChar(0x1f) + l.zeroDigit();
      // Names of months or days make the form the locale's own.
      if (f.date.contains(QLatin1String("MMM")) || f.date.contains(QLatin1String("ddd")))
        key += QChar(0x1f) + l.name();
      if (seen.contains(key)) continue;
      seen.insert(key);
      characters.push_back(FormCharacters(l, f.date, f.time));
      out.forms.push_back(std::move(f));
    }
    const size_t words = (out.forms.size() + 63) / 64;
    for (size_t g = 0; g < characters.size(); ++g)
      for (const QChar c : characters[g]) {
        FormSet& set = out.holding[c];
        if (set.empty()) set.assign(words, 0);
        set[g / 64] |= quint64(1) << (g % 64);
      }
    return out;
  }();
  return writers;
}

// The forms whose texts can hold every character of text but blanks.
FormSet FormsHolding(const Writers& writers, const QString& text) {
  FormSet set((writers.forms.size() + 63) / 64, ~quint64(0));
  for (const QChar c : text) {
    if (c.isSpace()) continue;
    const auto it = writers.holding.constFind(c);
    if (it == writers.holding.constEnd()) return FormSet(set.size(), 0);
    for (size_t k = 0; k < set.size(); ++k) set[k] &= (*it)[k];
  }
  return set;
}

std::optional<DateValue> InCalendarOnly(std::optional<DateValue> v) {
  if (v && InCalendar(*v)) return v;
  return std::nullopt;
}

qint64 SecondOf(DateValue v) { return std::llround(v * 86400.0); }

// A writer form that reads a text, and what it reads.
struct FormReading {
  size_t form;
  DateValue value;
};
// In the order of the forms; most texts have none or a few.
using FormReadings = std::vector<FormReading>;

// What the writer forms that read a text read it as.
FormReadings ReadingsOf(const QString& text) {
  const Writers& writers = WriterForms();
  const FormSet holding = FormsHolding(writers, text);
  FormReadings out;
  for (size_t g = 0; g < writers.forms.size(); ++g) {
    const WriterForm& f = writers.forms[g];
    // The form's separators, counted once: the parse would count them again for every text.
    if (!(holding[g / 64] >> (g % 64) & 1) || !f.separators.MayBeIn(text)) continue;
    if (const auto v = InCalendarOnly(ParseLocaleDateText(text, f.locale, f.date, f.time)))
      out.push_back(FormReading{g, *v});
  }
  return out;
}

}  // namespace

QString StoredDateText(DateValue value) { return TaiwanDateText(value); }

std::vector<StoredDate> ReadStoredDates(const std::vector<QString>& texts,
                                        const std::vector<DateValue>& notAfter) {
  std::vector<StoredDate> out(texts.size());
  // The texts in a locale's own form, read once each.
  struct Foreign {
    FormReadings byForm;
    std::optional<DateValue> byUser;
  };
  std::map<QString, Foreign> foreign;  // its elements stay where they are
  const QString userDate = ShortDateFormat();
  const QString userTime = LongTimeFormat();
  std::vector<const Foreign*> of(texts.size(), nullptr);
  for (size_t i = 0; i < texts.size(); ++i) {
    const QString text = texts[i].trimmed();
    if (text.isEmpty()) continue;
    if (const auto v = InCalendarOnly(ParseYearFirstDateText(text))) {
      out[i].value = v;
      continue;
    }
    auto it = foreign.find(text);
    if (it == foreign.end()) {
      Foreign f;
      f.byForm = ReadingsOf(text);
      f.byUser = InCalendarOnly(ParseLocaleDateText(text, UserLocale(), userDate, userTime));
      it = foreign.emplace(text, std::move(f)).first;
    }
    of[i] = &it->second;
  }
  if (foreign.empty()) return out;

  // A reading later than the text's bound is not the one written, unless every reading is.
  std::vector<Foreign> bounded(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!of[i] || i >= notAfter.size() || notAfter[i] == 0) continue;
    Foreign f = *of[i];
    const auto later = [&](const std::optional<DateValue>& v) { return v && *v > notAfter[i]; };
    f.byForm.erase(std::remove_if(f.byForm.begin(), f.byForm.end(),
                                  [&](const FormReading& r) { return later(r.value); }),
                   f.byForm.end());
    if (later(f.byUser)) f.byUser.reset();
    if (f.byForm.empty()) continue;
    bounded[i] = std::move(f);
    of[i] = &bounded[i];
  }

  // The forms that read every such text of the file: the writer is among them.
  const size_t formCount = WriterForms().forms.size();
  std::vector<bool> writer(formCount, true);
  bool anyWriter = false;
  bool userReadsAll = true;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!of[i]) continue;
    const FormReadings& read = of[i]->byForm;
    size_t k = 0;
    for (size_t g = 0; g < formCount; ++g) {
      if (k < read.size() && read[k].form == g)
        ++k;
      else
        writer[g] = false;
    }
    userReadsAll = userReadsAll && of[i]->byUser.has_value();
  }
  for (size_t g = 0; g < formCount; ++g) anyWriter = anyWriter || writer[g];

  for (size_t i = 0; i < texts.size(); ++i) {
    if (!of[i]) continue;
    const Foreign& f = *of[i];
    // Texts of several locales (lines put together from several files): each on its own.
    std::vector<DateValue> readings;
    for (const FormReading& r : f.byForm)
      if (!anyWriter || writer[r.form]) readings.push_back(r.value);
    if (f.byUser && (userReadsAll || !anyWriter)) readings.push_back(*f.byUser);
    std::sort(readings.begin(), readings.end());
    readings.erase(std::unique(readings.begin(), readings.end(),
                               [](DateValue a, DateValue b) { return SecondOf(a) == SecondOf(b); }),
                   readings.end());
    if (readings.empty()) continue;
    StoredDate& d = out[i];
    d.readings = readings;
    d.value = readings.front();
    if (readings.size() > 1 && f.byUser && (userReadsAll || !anyWriter)) {
      d.value = f.byUser;
      d.byUserLocale = true;
    }
    if (readings.size() == 1) d.readings.clear();
  }
  return out;
}

}  // namespace qv
