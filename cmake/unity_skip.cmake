# Files compiled on their own in a unity build (BRENVO_UNITY): their
# file-local names clash with another file of the same target. Paths from the
# repository root.
set(BRENVO_UNITY_SKIP
  src/platform/report/report.cpp
  src/platform/report/template.cpp
  src/core/windows/lookup_window.cpp
  src/datamodule/rules/repair_lines.cpp
  src/datamodule/rules/repair_shipping.cpp
  src/admin/alerts_window.cpp
  src/admin/legal_texts.cpp
  src/admin/parameters_window.cpp
  src/admin/translations_window.cpp
  tests/datamodule/repair_lines/spare_parts_test.cpp
  src/customers/sales_reps.cpp
  tests/datamodule/sales/line_operations_test.cpp
  src/datamodule/rules/philips.cpp
  src/datamodule/rules/repair_documents.cpp
)
