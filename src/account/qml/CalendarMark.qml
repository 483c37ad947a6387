import Pello

// the calendar sheet with its 31, drawn from shapes in the item's square.
BrandMark {
    kind: BrandMark.Calendar
}
