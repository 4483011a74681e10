// One slot of the workspace sheet on a canvas of its own, so that changing one slot redraws
// only that slot. Photos come from the library's working copies; while one loads, the slot
// shows without it and a small indicator sits at its centre.
import { memo, useEffect, useRef, useState } from "react";
import type { ImageMeta, ImageSource } from "../projects/imageMeta";
import { workingCopy, workingCopyNow } from "../projects/photoLibrary";
import type { SlotContent } from "../projects/project";
import type { Slot, TextStyle } from "../templates/template";
import type { ColorAdjust } from "./colorAdjust";
import { drawSlot, slotClipBox } from "./slotDrawing";

/** Longest side of a slot canvas in pixels, however far the sheet is zoomed. */
const MAX_CANVAS_SIDE = 2400;
const LOADING_SIZE = 16;

export interface SlotCanvasProps {
  slot: Slot;
  content: SlotContent | null | undefined;
  /** Millimetres. */
  bleed: number;
  /** The template's default text style. */
  textStyle: TextStyle;
  /** Screen pixels per mm. */
  k: number;
  /** Millimetres added to the text padding. */
  textInset?: number;
  colorAdjust?: ColorAdjust;
  meta?: ImageMeta | null;
}

function devicePixelRatioOrOne(): number {
  return typeof window !== "undefined" && window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
}

export const SlotCanvas = memo(function SlotCanvas(props: SlotCanvasProps) {
  const { slot, content, bleed, textStyle, k, textInset, colorAdjust, meta } = props;
  const canvasRef = useRef<HTMLCanvasElement>(null);
  // The photo whose last load has finished, with or without a picture.
  const [settledId, setSettledId] = useState<string | null>(null);
  const imageId = content?.imageId ?? null;
  const loading = imageId !== null && settledId !== imageId && workingCopyNow(imageId) === null;

  const box = slotClipBox(slot, bleed);
  const screenW = box.w * k;
  const screenH = box.h * k;
  const backing = Math.min(devicePixelRatioOrOne(), MAX_CANVAS_SIDE / Math.max(screenW, screenH, 1));
  const pixelW = Math.max(1, Math.round(screenW * backing));
  const pixelH = Math.max(1, Math.round(screenH * backing));

  useEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext("2d");
    if (!canvas || !context) return;
    let current = true;
    const draw = (image: ImageSource | null) => {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(0, 0, canvas.width, canvas.height);
      if (!content) return;
      const p = canvas.width / box.w;
      context.setTransform(p, 0, 0, p, -box.x * p, -box.y * p);
      drawSlot(context, { slot, bleed, content, image, textStyle, pxPerMm: p, clip: true, textInset, colorAdjust, meta });
    };

    const ready = imageId ? workingCopyNow(imageId) : null;
    draw(ready);
    if (!imageId || ready) return;
    // Loading again (the copy was dropped from the cache since): show the indicator again.
    setSettledId((settled) => (settled === imageId ? null : settled));
    workingCopy(imageId)
      .then((image) => {
        if (!current) return;
        setSettledId(imageId);
        if (image) draw(image);
      })
      .catch(() => {
        if (current) setSettledId(imageId);
      });
    return () => {
      current = false;
    };
    // The box follows from slot and bleed, the canvas size from them and k.
  }, [slot, content, bleed, textStyle, textInset, colorAdjust, meta, pixelW, pixelH]);

  const rotation = slot.rotation ?? 0;
  return (
    <>
      <canvas
        ref={canvasRef}
        className="slot-canvas"
        width={pixelW}
        height={pixelH}
        style={{
          position: "absolute",
          left: (slot.x + box.x) * k,
          top: (slot.y + box.y) * k,
          width: screenW,
          height: screenH,
          transform: rotation ? `rotate(${rotation}deg)` : undefined,
          transformOrigin: `${(slot.w / 2 - box.x) * k}px ${(slot.h / 2 - box.y) * k}px`,
        }}
      />
      {loading && (
        <div
          className="slot-loading"
          role="status"
          aria-label="Loading photo"
          style={{
            position: "absolute",
            left: (slot.x + slot.w / 2) * k - LOADING_SIZE / 2,
            top: (slot.y + slot.h / 2) * k - LOADING_SIZE / 2,
            width: LOADING_SIZE,
            height: LOADING_SIZE,
            boxSizing: "border-box",
            borderRadius: "50%",
            border: "2px solid rgba(0, 0, 0, 0.15)",
            borderTopColor: "rgba(0, 0, 0, 0.6)",
            pointerEvents: "none",
          }}
        />
      )}
    </>
  );
});
