// The photo library: every photo is stored once in the asset store under an id made
// from its bytes, described by an ImageMeta, and handed out at three sizes: a 320-pixel
// thumbnail, a 1280-pixel working copy and the full decode. Only the records stay in
// memory for good; bytes, thumbnails, working copies and full decodes live in bounded
// caches, because the program may run for weeks importing order photos.
import { getPlatform } from "../platform/platform";
import { createCanvas, releaseCanvas, type AnyCanvas } from "../output/canvas";
import { scaleOutline, traceOutline } from "../templates/traceOutline";
import { contentHash, decodeImage, decodeWithFallbacks, downscaleImage, makeThumbnail } from "./imageDecode";
import { LruCache } from "./imageCache";
import { ImageError, type ImageMeta, type ImageOutline, type ImageSource, type TraceOptions } from "./imageMeta";

export const WORKING_COPY_SIDE = 1280;
export const MAX_WORKING_COPIES = 48;
export const MAX_FULL_DECODES = 3;
/** Photo bytes kept after they are stored: a few recent ones, so a reload skips the asset store. */
export const MAX_CACHED_PHOTOS = 16;
export const MAX_CACHED_PHOTO_BYTES = 64 * 1024 * 1024;
/** Thumbnails are small (a few tens of kilobytes); this many cover any photo bin on screen. */
export const MAX_THUMBNAILS = 1000;
/** Up to this many pixels needed, a photo larger than that is drawn from its working copy. */
const WORKING_COPY_USE_LIMIT = 0.95 * WORKING_COPY_SIDE;

interface RegistryEntry {
  meta: ImageMeta;
  thumbPromise: Promise<void> | null;
  thumbFailed: boolean;
}

interface FullDecode {
  image: HTMLImageElement;
  url: string;
}

const registry = new Map<string, RegistryEntry>();
const photoBytes = new LruCache<Blob>({
  maxEntries: MAX_CACHED_PHOTOS,
  maxWeight: MAX_CACHED_PHOTO_BYTES,
  weigh: (blob) => blob.size,
});
const thumbnails = new LruCache<string>({ maxEntries: MAX_THUMBNAILS, release: (url) => URL.revokeObjectURL(url) });
const workingCopies = new LruCache<AnyCanvas>({ maxEntries: MAX_WORKING_COPIES, release: (canvas) => releaseCanvas(canvas) });
const workingCopyLoads = new Map<string, Promise<AnyCanvas | null>>();
const fullDecodes = new LruCache<FullDecode>({
  maxEntries: MAX_FULL_DECODES,
  release: (decode) => URL.revokeObjectURL(decode.url),
});
const fullDecodeLoads = new Map<string, Promise<FullDecode | null>>();
const subscribers = new Set<() => void>();
let version = 0;

function notify(): void {
  version++;
  for (const callback of [...subscribers]) callback();
}

export function subscribeImages(callback: () => void): () => void {
  subscribers.add(callback);
  return () => {
    subscribers.delete(callback);
  };
}

export function imagesVersion(): number {
  return version;
}

export function libraryImageIds(): string[] {
  return [...registry.keys()];
}

/**
 * Adds a known record without decoding; an existing record stays. Bytes given here
 * must already be in the asset store: they only go into the bounded byte cache.
 */
export function registerImage(meta: ImageMeta, blob?: Blob | null): void {
  if (!registry.has(meta.id)) registry.set(meta.id, { meta, thumbPromise: null, thumbFailed: false });
  if (blob && !photoBytes.has(meta.id)) photoBytes.set(meta.id, blob);
}

/** The photo's bytes: from the byte cache, else from the asset store; null when missing. */
export async function getImageBlob(id: string): Promise<Blob | null> {
  const cached = photoBytes.get(id);
  if (cached) return cached;
  const blob = await getPlatform().getAsset(id);
  if (blob && registry.has(id)) photoBytes.set(id, blob);
  return blob;
}

export interface ImportResult {
  meta: ImageMeta;
  duplicate: boolean;
}

/** Imports one photo: stores its bytes under its content id, then makes it known to the library. */
export async function importImage(blob: Blob, name: string): Promise<ImportResult> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const id = `img_${await contentHash(bytes)}`;
  const known = registry.get(id);
  if (known) return { meta: known.meta, duplicate: true };

  const decoded = await decodeWithFallbacks(blob, name);
  let workingCopy: AnyCanvas | null = null;
  let thumbUrl: string | null = null;
  try {
    const width = decoded.image.naturalWidth;
    const height = decoded.image.naturalHeight;
    if (!width || !height) throw new ImageError(`${name}: image has no pixels.`);
    const stored = decoded.blob;
    const meta: ImageMeta = {
      id,
      name,
      width,
      height,
      bytes: stored.size,
      mime: stored.type || "image/jpeg",
      addedAt: Date.now(),
    };
    workingCopy = downscaleImage(decoded.image, width, height, WORKING_COPY_SIDE);
    thumbUrl = await makeThumbnail(workingCopy, workingCopy.width, workingCopy.height);

    // Registered only once the bytes are on disk: a failed store must leave nothing
    // behind that would make a retry look like a duplicate.
    await getPlatform().putAsset(id, stored);
    const raced = registry.get(id);
    if (raced) return { meta: raced.meta, duplicate: false };
    registerImage(meta, stored);
    thumbnails.set(id, thumbUrl);
    workingCopies.set(id, workingCopy);
    thumbUrl = null;
    workingCopy = null;
    notify();
    return { meta, duplicate: false };
  } finally {
    URL.revokeObjectURL(decoded.url);
    if (thumbUrl) URL.revokeObjectURL(thumbUrl);
    releaseCanvas(workingCopy);
  }
}

/** The registry's record, or one made by decoding the stored photo; undefined when it is not stored. */
export async function ensureImageMeta(id: string, name = "image"): Promise<ImageMeta | undefined> {
  const known = registry.get(id);
  if (known) return known.meta;
  const blob = await getPlatform().getAsset(id);
  if (!blob) return undefined;
  const { image, url } = await decodeImage(blob);
  URL.revokeObjectURL(url);
  const meta: ImageMeta = {
    id,
    name,
    width: image.naturalWidth,
    height: image.naturalHeight,
    bytes: blob.size,
    mime: blob.type || "image/jpeg",
    addedAt: Date.now(),
  };
  registerImage(meta, blob);
  return registry.get(id)!.meta;
}

/** The thumbnail's URL, or null while it is being made (subscribers hear when it is ready). */
export function thumbnailUrl(id: string): string | null {
  const entry = registry.get(id);
  if (!entry) return null;
  const url = thumbnails.get(id);
  if (url) return url;
  if (entry.thumbFailed || entry.thumbPromise) return null;
  entry.thumbPromise = (async () => {
    try {
      const canvas = await loadWorkingCopy(id);
      if (!canvas) throw new Error("no working copy");
      thumbnails.set(id, await makeThumbnail(canvas, canvas.width, canvas.height));
      notify();
    } catch {
      entry.thumbFailed = true;
    } finally {
      entry.thumbPromise = null;
    }
  })();
  return null;
}

/** The working copy (at most 1280 pixels), loading it when it is not cached; null when unavailable. */
export function loadWorkingCopy(id: string): Promise<AnyCanvas | null> {
  const cached = workingCopies.get(id);
  if (cached) return Promise.resolve(cached);
  const pending = workingCopyLoads.get(id);
  if (pending) return pending;
  const load = (async () => {
    try {
      const blob = await getImageBlob(id);
      if (!blob) return null;
      const { image, url } = await decodeImage(blob);
      try {
        const width = image.naturalWidth;
        const height = image.naturalHeight;
        if (!width || !height) return null;
        const canvas = downscaleImage(image, width, height, WORKING_COPY_SIDE);
        workingCopies.set(id, canvas);
        const entry = registry.get(id);
        if (entry && (entry.meta.width !== width || entry.meta.height !== height)) {
          entry.meta = { ...entry.meta, width, height };
        }
        return canvas;
      } finally {
        URL.revokeObjectURL(url);
      }
    } catch {
      return null;
    } finally {
      workingCopyLoads.delete(id);
    }
  })();
  workingCopyLoads.set(id, load);
  return load;
}

/** The cached working copy, never loading one. */
export function workingCopyNow(id: string): ImageSource | null {
  const meta = registry.get(id)?.meta;
  const canvas = workingCopies.get(id);
  return meta && canvas ? { source: canvas, width: meta.width, height: meta.height } : null;
}

export async function workingCopy(id: string): Promise<ImageSource | null> {
  if (!registry.has(id)) return null;
  const canvas = await loadWorkingCopy(id);
  const meta = registry.get(id)?.meta;
  return canvas && meta ? { source: canvas, width: meta.width, height: meta.height } : null;
}

/** The full-size decode (at most three are kept; output releases them when done). */
export async function fullImage(id: string): Promise<ImageSource | null> {
  if (!registry.has(id)) return null;
  let decode: FullDecode | null | undefined = fullDecodes.get(id);
  if (!decode) {
    let pending = fullDecodeLoads.get(id);
    if (!pending) {
      pending = (async () => {
        try {
          const blob = await getImageBlob(id);
          if (!blob) return null;
          const decoded = await decodeImage(blob);
          fullDecodes.set(id, decoded);
          return decoded;
        } catch {
          return null;
        } finally {
          fullDecodeLoads.delete(id);
        }
      })();
      fullDecodeLoads.set(id, pending);
    }
    decode = await pending;
  }
  const meta = registry.get(id)?.meta;
  return decode && meta ? { source: decode.image, width: meta.width, height: meta.height } : null;
}

/** What renderers ask for a photo drawn at `px` pixels: the working copy when it is enough, else the full decode. */
export const imageSourceProvider = {
  async get(id: string, px: number): Promise<ImageSource | null> {
    const meta = registry.get(id)?.meta;
    if (!meta) return null;
    if (px <= WORKING_COPY_USE_LIMIT && Math.max(meta.width, meta.height) > px) {
      const copy = workingCopyNow(id) ?? (await workingCopy(id));
      if (copy) return copy;
    }
    return fullImage(id);
  },
};

export function releaseFullImages(): void {
  fullDecodes.clear();
}

const traceLoads = new Map<string, Promise<ImageOutline | null>>();

function scaledPoint(point: { x: number; y: number }, factor: number) {
  return { x: point.x / factor, y: point.y / factor };
}

/**
 * The photo's outline for these trace options: the stored one when it was traced with the
 * same options, else traced on the working copy and scaled back to the photo's own pixels.
 * Null for an unknown photo or one whose working copy cannot be had.
 */
export function traceImageOutline(id: string, options?: TraceOptions | null): Promise<ImageOutline | null> {
  const entry = registry.get(id);
  if (!entry) return Promise.resolve(null);
  const optionsText = JSON.stringify(options ?? null);
  if (entry.meta.outline && JSON.stringify(entry.meta.trace ?? null) === optionsText) {
    return Promise.resolve(entry.meta.outline);
  }
  const key = `${id}\u0000${optionsText}`;
  const pending = traceLoads.get(key);
  if (pending) return pending;
  const trace = (async () => {
    const copy = await loadWorkingCopy(id);
    const current = registry.get(id);
    if (!copy || !current) return null;
    const factor = current.meta.width / copy.width;
    const { canvas, context } = createCanvas(copy.width, copy.height);
    try {
      context.drawImage(copy, 0, 0);
      const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
      const scaledOptions: TraceOptions = { ...(options ?? {}) };
      if (options?.background) scaledOptions.background = scaledPoint(options.background, factor);
      if (options?.holes) scaledOptions.holes = options.holes.map((p) => scaledPoint(p, factor));
      const outline = scaleOutline(traceOutline(pixels, copy.width, copy.height, scaledOptions), factor);
      const meta: ImageMeta = { ...current.meta, outline };
      if (options) meta.trace = options;
      else delete meta.trace;
      current.meta = meta;
      notify();
      return outline;
    } finally {
      releaseCanvas(canvas);
      traceLoads.delete(key);
    }
  })();
  traceLoads.set(key, trace);
  return trace;
}

/** Traces, one after another, the listed photos that have no outline yet; answers their updated records. */
export async function traceMissingOutlines(
  images: Record<string, ImageMeta>,
  ids: string[],
): Promise<Record<string, ImageMeta>> {
  const traced: Record<string, ImageMeta> = {};
  for (const id of ids) {
    const meta = images[id];
    if (!meta || meta.outline) continue;
    const outline = await traceImageOutline(id, meta.trace);
    if (outline) traced[id] = { ...meta, outline };
  }
  return traced;
}
