/*
 * Keeps every block of a QQuickTextDocument at a fixed line distance. reapply runs on a document
 * change, on a spacing change and on every contentsChanged of the text document. m_applying guards
 * against the change that applying the format itself triggers.
 */
#include "LineSpacing.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void LineSpacing::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    // Drops the previous document's connection, so its edits no longer trigger reapply.
    disconnect(m_contents);
    m_document = document;
    if (document && document->textDocument())
        m_contents = connect(document->textDocument(), &QTextDocument::contentsChanged, this, &LineSpacing::reapply);
    Q_EMIT documentChanged();
    reapply();
}

void LineSpacing::setSpacing(double spacing)
{
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    reapply();
}

bool LineSpacing::apply(QTextDocument &document, double spacing)
{
    bool changed = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat current = block.blockFormat();
        // Blocks already at this distance are skipped; that is why the second announcement after
        // merging changes nothing.
        if (current.lineHeightType() == QTextBlockFormat::LineDistanceHeight
            && qFuzzyCompare(current.lineHeight(), spacing))
            continue;
        // A fresh format carries only the line height; merging it leaves the block's other
        // properties as they were.
        QTextBlockFormat format;
        format.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
        QTextCursor cursor(block);
        cursor.mergeBlockFormat(format);
        changed = true;
    }
    return changed;
}

void LineSpacing::reapply()
{
    // Merging the format changes the contents again; that second announcement finds nothing to do.
    if (m_applying || !m_document || !m_document->textDocument())
        return;
    m_applying = true;
    apply(*m_document->textDocument(), m_spacing);
    m_applying = false;
}
