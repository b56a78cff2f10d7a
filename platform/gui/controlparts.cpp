// The paint check's mark as the parts' routes make it.
#include "platform/gui/controlparts.h"

#include "platform/gui/paintmarks.h"

void TPartsMark::Mark(TObject* Author, const char* What) {
    Paintcheck::Changing(Author, What);
}

void TPartsMark::BeginAuthor(TObject* Author, const char* What) {
    Paintcheck::Detail::PushAuthor(Author, What);
}

void TPartsMark::EndAuthor() {
    Paintcheck::Detail::PopAuthor();
}
