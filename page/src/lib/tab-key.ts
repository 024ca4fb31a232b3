/**
 * Whether a key press is the Tab key, with or without Shift. WebKitGTK
 * reports Shift+Tab (the keysym ISO_Left_Tab that a real keyboard sends) with
 * the key "Unidentified" and only the physical code "Tab"; a Tab key that the
 * layout maps to some other key keeps that other key's name and is not Tab.
 */
export function isTabKey(e: { key: string; code: string }): boolean {
	return e.key === 'Tab' || (e.key === 'Unidentified' && e.code === 'Tab');
}
