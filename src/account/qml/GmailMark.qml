import Pello

// Gmail's envelope, drawn from shapes in the item's square.
BrandMark {
    kind: BrandMark.Gmail
}
