// Whether the test runs under wine rather than on Windows itself: for the few tests whose subject
// wine does not have (a font fallback list), which are skipped there with their reason.
#pragma once

bool underWine();
