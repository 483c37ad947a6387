import Pello

// Google's G, drawn from shapes in the item's square.
BrandMark {
    kind: BrandMark.Google
}
