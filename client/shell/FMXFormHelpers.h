// Small helpers shared by the main form's source files.
#pragma once

#include <QString>
#include <exception>

namespace fmxform {

inline bool SameText(const QString& A, const QString& B) {
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The text of a caught exception for the debug log.
inline QString ExceptionText(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& E) {
    return QString::fromUtf8(E.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}

}  // namespace fmxform
